/*
 * Runs a picker and hands its answer to apply only when the picker returned true; an EAbort from
 * the picker is rethrown, and any other std::exception is shown and ends the call.
 */
#include "PickAndApply.h"

#include "Messages.h"

using namespace Qt::Literals::StringLiterals;

void PickAndApply(const IdCaptionPicker& picker,
                  const std::function<void(qint32 id, const QString& caption)>& apply)
{
    qint32 id = 0;
    QString caption;
    try {
        if (!picker(id, caption))
            return;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        ShowError(u"Exception: "_s + QString::fromUtf8(e.what()));
        return;
    }
    // apply runs outside the try, so exceptions it throws are not caught here.
    apply(id, caption);
}
