#pragma once
// Program-wide switches that start-up takes from the command line and that other parts read.
namespace kestrune {

// "/PRESERVETEMPFILES": the File/FTP output keeps its local temporary files.
bool PreserveTempFiles();
void setPreserveTempFiles(bool preserve);

}  // namespace kestrune
