#pragma once
// How an output tells its service window that its state changed. The window implements it and
// hands itself to StartOutput; the output passes itself (a custom output's base passes itself too).
#include <QObject>
#include <QPointer>

namespace kestrune {

class iKIVOutput;

class iKIVOutputCallback {
 public:
  virtual ~iKIVOutputCallback() = default;
  // The window finds the output with cKIVService::GetOutputIndex and refreshes that row; an output
  // it does not find changes nothing.
  virtual void UpdateStatusDisplay(iKIVOutput* KIVOutput) = 0;
};

// What an output keeps of the callback it was started with. A report can come from a socket event
// long after the window went away (closed while a connection was still being made), so a callback
// that is also a QObject, as the service window is, is forgotten the moment that object is
// destroyed. StopOutput resets it.
class OutputCallbackRef {
 public:
  OutputCallbackRef() = default;
  explicit OutputCallbackRef(iKIVOutputCallback* callback) { reset(callback); }

  void reset(iKIVOutputCallback* callback = nullptr) {
    callback_ = callback;
    object_ = dynamic_cast<QObject*>(callback);
    guarded_ = object_ != nullptr;
  }
  // The callback, or none once it was reset or its object was destroyed.
  iKIVOutputCallback* get() const { return guarded_ && !object_ ? nullptr : callback_; }
  explicit operator bool() const { return get() != nullptr; }
  // Reports `output` when there is a callback to report to.
  void UpdateStatusDisplay(iKIVOutput* output) const {
    if (iKIVOutputCallback* c = get()) c->UpdateStatusDisplay(output);
  }

 private:
  iKIVOutputCallback* callback_ = nullptr;
  QPointer<QObject> object_;
  bool guarded_ = false;
};

}  // namespace kestrune
