/*
 * The table keeps its items sorted by ID. Add chooses by replace action what to do with an ID
 * already present and otherwise inserts at the sorted position. Assign and readItems both fill the
 * table through Add. GetItem gives the pair's text in the current language and abandons the
 * operation through RaiseError when the ID is missing.
 */
#include "TxBiStrings.h"

#include "BiLang.h"
#include "Messages.h"

#include <QDataStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

void TxBiStrings::Add(qint32 id, const QString& arabic, const QString& english, TxBiStrReplaceActions action)
{
    const int index = IndexOf(id);
    if (index >= 0) {
        switch (action) {
        case TxBiStrReplaceActions::RaNothing:
            break;
        case TxBiStrReplaceActions::RaAbort:
            return;
        case TxBiStrReplaceActions::RaError:
            // RaiseError never returns, so this case does not fall into RaConfirm.
            RaiseError(u"TxBiStrings.Add\r\nItem ID already exists."_s);
        case TxBiStrReplaceActions::RaConfirm:
            if (!SelectYes(
                    u"TxBiStrings.Add\r\nItem ID already exists. Do you want to replace existing item?"_s,
                    false))
                return;
            break;
        }
        m_items[static_cast<size_t>(index)].StrArabic = arabic;
        m_items[static_cast<size_t>(index)].StrEnglish = english;
        return;
    }
    // upper_bound keeps the order, and the ID is new here, so no equal key exists. With IDs 10 and
    // 30, adding 20 goes before 30.
    const auto pos = std::upper_bound(m_items.begin(), m_items.end(), id,
                                      [](qint32 key, const TxBilingualItem& item) { return key < item.ID; });
    m_items.insert(pos, TxBilingualItem{id, arabic, english});
}

void TxBiStrings::Assign(const TxBiStrings& source)
{
    // Without this guard, Clear would empty the source before it was copied.
    if (&source == this)
        return;
    Clear();
    for (const auto& item : source.m_items)
        Add(item.ID, item.StrArabic, item.StrEnglish, TxBiStrReplaceActions::RaNothing);
}

int TxBiStrings::IndexOf(qint32 id) const
{
    // A linear scan that returns the vector position, usable directly as an index into m_items.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].ID == id)
            return static_cast<int>(i);
    }
    return -1;
}

QString TxBiStrings::GetItem(qint32 id) const
{
    const int index = IndexOf(id);
    if (index < 0)
        RaiseError(u"The item ("_s + QString::number(id) + u") does not exist."_s);
    const auto& item = m_items[static_cast<size_t>(index)];
    return BiStr(item.StrArabic, item.StrEnglish);
}

void TxBiStrings::writeItems(QDataStream& out) const
{
    // The count is written as a 32-bit integer, matching what readItems reads back.
    out << qint32(m_items.size());
    for (const auto& item : m_items)
        out << item.ID << item.StrArabic << item.StrEnglish;
}

void TxBiStrings::readItems(QDataStream& in)
{
    qint32 count = 0;
    in >> count;
    // Items are added to whatever the table already holds, nothing is cleared first. A zero or
    // negative count reads nothing.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TxBilingualItem item;
        in >> item.ID >> item.StrArabic >> item.StrEnglish;
        // A truncated item is discarded rather than added with partial texts.
        if (in.status() != QDataStream::Ok)
            break;
        Add(item.ID, item.StrArabic, item.StrEnglish, TxBiStrReplaceActions::RaAbort);
    }
}
