#pragma once

#include <QString>

#include <vector>

class QDataStream;

// One numbered message pair of a window's message table.
struct TxBilingualItem
{
    qint32 ID = 0;
    QString StrArabic;
    QString StrEnglish;

    friend bool operator==(const TxBilingualItem&, const TxBilingualItem&) = default;
};

// What an insertion does when its ID is already in the table.
enum class TxBiStrReplaceActions
{
    RaNothing, // replace the existing item's texts
    RaAbort,   // keep the existing item, ignore the new one
    RaError,   // report the clash through RaiseError
    RaConfirm, // ask, replace only on Yes (No is the default)
};

// A window's (or data module's) table of numbered message pairs, always sorted by ID.
class TxBiStrings final
{
public:
    void Add(qint32 id, const QString& arabic, const QString& english,
             TxBiStrReplaceActions action = TxBiStrReplaceActions::RaError);
    // Copies another table: clears this one and inserts every item, replacing on clashes.
    void Assign(const TxBiStrings& source);
    void Clear() { m_items.clear(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int IndexOf(qint32 id) const; // -1 when absent
    // The text of the pair by the pair rule; an ID the table does not hold is reported through
    // RaiseError and abandons the operation.
    QString GetItem(qint32 id) const;
    const std::vector<TxBilingualItem>& items() const { return m_items; }

    // The stored form inside a window definition: the item count, then ID, Arabic and English
    // text of each item. Reading inserts with RaAbort, so of two items with one ID the first wins.
    void writeItems(QDataStream& out) const;
    void readItems(QDataStream& in);

    friend bool operator==(const TxBiStrings&, const TxBiStrings&) = default;

private:
    std::vector<TxBilingualItem> m_items;
};

// Owns one message table for a container without a window, such as a data module.
class Tx11BiDiStrings final
{
public:
    TxBiStrings BiStrings;
    QString GetBiMsg(qint32 id) const { return BiStrings.GetItem(id); }
};
