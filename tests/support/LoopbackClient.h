#pragma once

#include "ClientSession.h"

#include <QString>

#include <functional>
#include <memory>

// A client's way to a server listening on 127.0.0.1:port.
ClientConnectionSettings LoopbackSettings(int port);

// A client session connected to 127.0.0.1:port and, when a user is named, logged in as that user.
// Null, with the reason in *why, when either fails; never throws.
std::unique_ptr<ClientSession> LoopbackSession(int port, const QString& user = {},
                                               const QString& password = {}, QString* why = nullptr);

// Runs body(0) … body(count - 1) each on a thread of its own, all at once, and returns when every
// one has.
void RunTogether(int count, const std::function<void(int)>& body);
