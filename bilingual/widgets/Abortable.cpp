#include "Abortable.h"

#include "Messages.h"

#include <QString>

#include <exception>

bool RunAbortable(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& e) {
        // An abandonment that was wrapped on its way carries the abort text, which ShowError skips.
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}
