/*
 * Presents the rows of a bound dataset as a read-only table. setDataSet swaps the dataset under a
 * model reset, and rowCount asks the dataset for its record count on every call. data maps each
 * column to one field of a row, turning the status into words, the integer date into masked text
 * and the lock flag into a check state. Nothing is cached.
 */
#include "DocSearchResultModel.h"

#include "BiLang.h"
#include "ClientDataSet.h"

using namespace Qt::Literals::StringLiterals;

// Pads the digits on the left with spaces to eight characters and cuts them as 4-2-2: 12345678
// gives "1234-56-78", while 1234567 becomes " 123-45-67".
QString MaskedIntDate(qint64 date)
{
    if (date == 0)
        return {};
    const QString digits = QString::number(date).rightJustified(8, u' ');
    return digits.left(4) + u'-' + digits.mid(4, 2) + u'-' + digits.mid(6, 2);
}

void DocSearchResultModel::setDataSet(const ClientDataSet* rows)
{
    // The reset makes attached views drop the rows and sizes they took from the previous dataset.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int DocSearchResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_rows || !m_rows->isOpen() ? 0 : m_rows->recordCount();
}

int DocSearchResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DocSearchResultModel::data(const QModelIndex& index, int role) const
{
    // Comparing with rowCount() also covers a null or closed dataset, whose count is 0, so the
    // lambda below only runs with an open m_rows.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const auto value = [&](const char16_t* column) {
        return m_rows->value(row, QStringView(column).toString());
    };
    // The lock column has no text; it answers only the check-state role.
    if (index.column() == Locked) {
        if (role == Qt::CheckStateRole)
            return value(u"Locked").toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::TextAlignmentRole && (index.column() == DocId || index.column() == Version))
        return int(Qt::AlignTrailing | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case DocId:
        return value(u"Doc_id");
    case DocName:
        return value(u"Doc_name");
    case Folder:
        return value(u"Caption");
    case Version:
        return value(u"Doc_ver");
    case Status:
        // Any Status_id above 0 reads as checked out; 0 or below reads as archived.
        return value(u"Status_id").toInt() > 0 ? BiStr(u"خارج الأرشيف"_s, u"Checked out"_s)
                                               : BiStr(u"فى الأرشيف"_s, u"Archived"_s);
    case StatusDate:
        return MaskedIntDate(value(u"Status_date").toLongLong());
    case ClassName:
        return value(u"Class_name");
    case Remarks:
        return value(u"Remarks");
    case Snippet:
        return value(u"Snippet");
    default:
        return {};
    }
}

QVariant DocSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case DocId:
        return BiStr(u"رقم الملف"_s, u"Doc id"_s);
    case DocName:
        return BiStr(u"اسم الوثيقة"_s, u"Doc name"_s);
    case Folder:
        return BiStr(u"اسم المجلد"_s, u"Folder "_s);
    case Version:
        return BiStr(u"اصدار"_s, u"Version"_s);
    case Locked:
        return BiStr(u"مقفل"_s, u"Locked"_s);
    case Status:
        return BiStr(u"الحالة"_s, u"Status"_s);
    case StatusDate:
        return BiStr(u"تاريخ الحالة"_s, u"Status date"_s);
    case ClassName:
        return BiStr(u"الفئة"_s, u"Class name"_s);
    case Remarks:
        return BiStr(u"ملحوظة"_s, u"Remarks"_s);
    case Snippet:
        return BiStr(u"من النص"_s, u"Snippet"_s);
    default:
        return {};
    }
}
