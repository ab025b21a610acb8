#pragma once
// The console the program was started from, hidden and shown by the View menu's neighbours in
// the Tools menu.

namespace kestrix {

// Each logs the console window it acts on ("Hiding console: " or "Showing console: " and the
// handle). A terminal on Linux is another program's window, never the program's own to hide,
// so none is found and nothing else happens.
void hide_console();
void show_console();

}  // namespace kestrix
