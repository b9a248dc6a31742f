#pragma once

#include "RemoteFixture.h"
#include "WidgetMessageSink.h"

// The loopback archive with a class of every field kind and a few documents, a logged-in
// administrator, and message dialogs that the test answers.
//   Class 9 "Contracts": fields 91 text, 92 number, 93 date, 94 time, 95 check box, 96 value list
//   (list 3: Red, Blue), 97 automatic number; field 91 passes down from the folder.
//   Every right on folder 5's permission rows. Folder 5 has class 9 with City "Giza" (91) on the folder
//   itself. Documents 20 "Annual report 2024" (class 9, City "Cairo north", Paid True, Serial 1001), 21
//   "Annual report 2023" (class 9, locked, Paid False), 22 "Loose note" (no class) in folder 5.
class WorkspaceArchive : public RemoteArchive
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a user action as a button would: a RaiseError ends it quietly.
    static void click(const std::function<void()>& action);

    std::unique_ptr<ClientSession> m_admin;
    std::shared_ptr<MessageSink> m_savedSink;
};
