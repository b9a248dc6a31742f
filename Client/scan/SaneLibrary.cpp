#include "SaneLibrary.h"

#include <sane/sane.h>

#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

std::mutex g_mutex;
int g_holders = 0;

} // namespace

SaneLibrary::SaneLibrary()
{
    std::lock_guard lock(g_mutex);
    if (g_holders == 0) {
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        if (status != SANE_STATUS_GOOD) {
            m_error = QString::fromUtf8(sane_strstatus(status));
            return;
        }
    }
    ++g_holders;
    m_open = true;
}

// The last holder shuts SANE down, unloading its backends: the next use starts from the devices'
// own defaults, as a scanner that is switched on afresh.
SaneLibrary::~SaneLibrary()
{
    if (!m_open)
        return;
    std::lock_guard lock(g_mutex);
    if (--g_holders == 0)
        sane_exit();
}

QString ScannerInfo::label() const
{
    QString text = (vendor + u' ' + model).trimmed();
    if (text.isEmpty())
        return name;
    return text + u" ("_s + name + u')';
}

QList<ScannerInfo> ListScanners(QString* error)
{
    QList<ScannerInfo> result;
    SaneLibrary sane;
    if (!sane.isOpen()) {
        if (error)
            *error = sane.error();
        return result;
    }
    const SANE_Device** devices = nullptr;
    SANE_Status status;
    {
        // sane_get_devices hands out a list owned by SANE until its next call.
        std::lock_guard lock(g_mutex);
        status = sane_get_devices(&devices, SANE_FALSE);
        if (status == SANE_STATUS_GOOD) {
            for (int i = 0; devices && devices[i]; ++i) {
                const SANE_Device* d = devices[i];
                result.append({QString::fromUtf8(d->name), QString::fromUtf8(d->vendor ? d->vendor : ""),
                               QString::fromUtf8(d->model ? d->model : ""),
                               QString::fromUtf8(d->type ? d->type : "")});
            }
        }
    }
    if (status != SANE_STATUS_GOOD && error)
        *error = QString::fromUtf8(sane_strstatus(status));
    return result;
}

int FindScanner(const QList<ScannerInfo>& scanners, const QString& name, int index)
{
    if (!name.isEmpty()) {
        for (int i = 0; i < scanners.size(); ++i)
            if (scanners[i].name == name)
                return i;
        for (int i = 0; i < scanners.size(); ++i)
            if (scanners[i].label() == name)
                return i;
        // A named device that is gone is not replaced by whatever now sits at its old position.
        return -1;
    }
    return index >= 0 && index < scanners.size() ? index : -1;
}
