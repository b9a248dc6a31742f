#pragma once

class QApplication;

// Puts the interface language of the settings file ("Global"/"GUI": 1 for Arabic, anything else
// English) into effect for the whole application: the pair rule and the layout direction.
void ApplyLanguageFromSettings();

// Runs the client program: paths beside the program, the message dialogs, the data module and
// the main window, which connects and logs in once it is on screen. Returns the exit code.
int RunClient(QApplication& app);
