#pragma once
// The keys of a Windows dialog that Qt does not give by itself: Enter (or the keypad's Enter) on a
// focused push or tool button presses that button, in every window, whether or not the button is
// the window's default button and whether or not it takes the default when it has the focus.
// Without this, Enter on a button whose autoDefault is off would press the window's default
// button instead (the text editor's Cancel accepted) or nothing at all (the input box).

namespace kestrune {

// Installs the behaviour for the whole program (once; later calls change nothing). The programs
// call it through installDialogUserInterface(); the test main calls it too.
void installDialogKeys();

}  // namespace kestrune
