#include "ReportRows.h"

#include "ClientDataSet.h"
#include "FileSize.h"

#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace ReportRows {

ReportData DocHistory(const ClientDataSet& rows)
{
    ReportData data = ReportData::fromDataSet(rows);
    const int size = data.columnIndex(u"Doc_size"_s);
    const int text = data.addColumn(u"SizeDB"_s);
    for (int r = 0; r < data.rowCount(); ++r)
        if (size >= 0 && !data.value(r, size).isNull())
            data.setValue(r, text, FileSizeToString(data.value(r, size).toDouble()));
    return data;
}

QString OperationName(int opSecurity, int opFolder, int opDoc)
{
    using Names = std::array<std::pair<int, const char16_t*>, 8>;
    static const Names security{{{1, u" Add_edit_group"},
                                 {2, u" Delete_group"},
                                 {4, u" Add_edit_user"},
                                 {8, u" Delete_user"},
                                 {16, u" Edit_permissions"},
                                 {32, u" Add_edit_op"},
                                 {64, u" Delete_op"},
                                 {128, u" Log_in_user"}}};
    static const Names folder{{{1, u" Add_edit_Folder"},
                               {2, u" Delete_Folder"},
                               {4, u" Move_Folder"},
                               {8, u" Lock_unlock_Folder"},
                               {16, u" Assignment_Folder"},
                               {0, nullptr},
                               {0, nullptr},
                               {0, nullptr}}};
    static const Names doc{{{1, u" Add_import_Doc"},
                            {2, u" Extract_copy_out_Doc"},
                            {4, u" Delete_Doc"},
                            {8, u" Check_out_check_in_Doc"},
                            {16, u" Undo_check_out_Doc"},
                            {32, u" Move_Doc"},
                            {64, u" Edit_properties_Doc"},
                            {128, u" Lock_unlock_Doc"}}};
    QString name;
    for (const auto& [names, code] :
         {std::pair{&security, opSecurity}, std::pair{&folder, opFolder}, std::pair{&doc, opDoc}})
        for (const auto& [value, text] : *names)
            if (text && value == code)
                name = QString::fromUtf16(text);
    return name;
}

ReportData UserLog(const ClientDataSet& rows)
{
    ReportData data = ReportData::fromDataSet(rows);
    const int sec = data.columnIndex(u"Op_security"_s);
    const int folder = data.columnIndex(u"Op_folder"_s);
    const int doc = data.columnIndex(u"Op_doc"_s);
    const int op = data.addColumn(u"Operation"_s);
    auto code = [&](int row, int column) {
        return column < 0 ? 0 : data.value(row, column).toInt();
    };
    for (int r = 0; r < data.rowCount(); ++r)
        data.setValue(r, op, OperationName(code(r, sec), code(r, folder), code(r, doc)));
    return data;
}

} // namespace ReportRows
