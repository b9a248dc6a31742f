#pragma once

// `VellumexServer --tray`: the server with its notification-area icon and dialogs. Checks first
// that there is a display and a system tray, and says so plainly when there is not (exit code 2);
// otherwise runs the start-up and serves until shut down from the menu. Returns the exit code.
int RunServerTray(int argc, char* argv[]);

// Whether the arguments ask for the tray.
bool WantsTray(int argc, char* argv[]);
