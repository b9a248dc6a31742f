#pragma once

#include "ClientSession.h"
#include "TxBiStrings.h"

#include <QString>

// The client's data module: the one connection to the server with its two proxies and the record
// of the logged-in user (all held by the session), and the module's two bilingual messages. Made
// once at start-up and handed to every window that talks to the server.
class TDM final
{
public:
    TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Reads the connection settings, builds the connection's parameters and connects; on a
    // failure shows message 1 with the connection error and returns false.
    bool ServerConnect();

    ClientSession& session() { return m_session; }
    const TzSecUserInfo& currentUser() const { return m_session.currentUser(); }

    // Message 1: the server cannot be reached; message 2: a file is archived already.
    Tx11BiDiStrings Msg;

    // How times of day are shown: the 12-hour form until a user has logged in, then "hh:mm:ss".
    QString timeFormat = QStringLiteral("h:mm ap");

private:
    ClientSession m_session;
};
