/*
 * Turns a failed opening into a shown error: OpenOrShowFailure runs the callback, ends quietly on
 * EAbort, and shows any other std::exception labelled by OpenFailureText.
 */
#include "OpenFailure.h"

#include "ClientConnection.h"
#include "Messages.h"
#include "TxDataSource.h"

using namespace Qt::Literals::StringLiterals;

QString OpenFailureText(const std::exception& e)
{
    // The label stays the generic "Exception" unless the object is one of the two tested types;
    // e.g. an EDataSetError with the message "x" reads "EDataSetError: x".
    QString kind = u"Exception"_s;
    if (dynamic_cast<const EDataSetError*>(&e))
        kind = u"EDataSetError"_s;
    else if (dynamic_cast<const RemoteError*>(&e))
        kind = u"ERemoteError"_s;
    return kind + u": "_s + QString::fromUtf8(e.what());
}

bool OpenOrShowFailure(const std::function<void()>& open)
{
    try {
        open();
        return true;
    } catch (const EAbort&) {
        // An abort returns false without showing any message.
        return false;
    } catch (const std::exception& e) {
        ShowError(OpenFailureText(e));
        return false;
    }
}
