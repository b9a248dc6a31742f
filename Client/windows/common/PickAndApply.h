#pragma once

#include <QString>

#include <functional>

// A picker that answers with an id and its caption (a class, a folder …); false when cancelled.
using IdCaptionPicker = std::function<bool(qint32& id, QString& caption)>;

// Opens a picker and hands what was picked to `apply`; nothing when the user cancels. A picker that
// fails shows "Exception: " and its message instead, and nothing is applied.
void PickAndApply(const IdCaptionPicker& picker,
                  const std::function<void(qint32 id, const QString& caption)>& apply);
