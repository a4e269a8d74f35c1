#pragma once
// How an output tells its service window that its state changed. The window implements it and
// hands itself to StartOutput; the output passes itself (a custom output's base passes itself too).
namespace kestrune {

class iKIVOutput;

class iKIVOutputCallback {
 public:
  virtual ~iKIVOutputCallback() = default;
  // The window finds the output with cKIVService::GetOutputIndex and refreshes that row; an output
  // it does not find changes nothing.
  virtual void UpdateStatusDisplay(iKIVOutput* KIVOutput) = 0;
};

}  // namespace kestrune
