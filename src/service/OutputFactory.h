#pragma once
// Makes output objects by type number or kind key, for the service's loader and the add-output
// dialog. Each output library registers its classes here: one function of its own (called once at
// start-up, before the first service opens) calls registerOutputClass for each class. (A static
// registrar object would be dropped by the linker from a static library nobody refers to.)
#include <QString>
#include <functional>

#include "service/iKIVOutput.h"

namespace kestrune::outputfactory {

// Makes a new output object with its defaults (no argument, nothing read yet).
using Creator = std::function<iKIVOutputPtr()>;

// Registers the class of a type (one of the nine type numbers; others are refused with false).
// A later registration of the same type replaces the earlier one; an empty creator removes it.
bool registerOutputClass(int outputType, Creator create);
bool hasOutputClass(int outputType);

// A new object of the type's class; none when no class is registered, the number names no kind or
// the creator failed (its exception is caught and written to the debug log).
iKIVOutputPtr createOutput(int outputType);
// The same by kind key ("FileFTP", "DAB", ..., without regard to case).
iKIVOutputPtr createOutput(const QString& kindKey);

// The type number of a kind key, without regard to case; 0 for none. With `previousVersion` the
// previous version's keys count as well: "Web" and "File" (File/FTP), "HTTPRequest" (HTTP).
int outputTypeOfKindKey(const QString& kindKey, bool previousVersion = false);

// Tests: registers a class for the lifetime of the object and then restores what was there.
class ScopedOutputClass {
 public:
  ScopedOutputClass(int outputType, Creator create);
  ~ScopedOutputClass();
  ScopedOutputClass(const ScopedOutputClass&) = delete;
  ScopedOutputClass& operator=(const ScopedOutputClass&) = delete;

 private:
  int type_;
  Creator previous_;
};

}  // namespace kestrune::outputfactory
