#pragma once
// The Twitter and Facebook output classes and their dialogs, for registerWebOutputs().
namespace kestrune {

void registerSocialOutputs();

}  // namespace kestrune
