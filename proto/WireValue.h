#pragma once

#include "vellumex.pb.h"

#include <QStringEncoder>
#include <QVariant>

#include <vector>

// Provider values cross the wire as vellumex::Value: null, integer, floating point, text or
// Boolean. Both programs convert with these two functions, so a value reads back as it was sent.
void toWireValue(vellumex::Value& out, const QVariant& value);
QVariant fromWireValue(const vellumex::Value& value);

// Fills the row fields of provider batches: rows are appended value by value into the batch's
// kind, number and text lists (see ProviderRows), so a batch of thousands of rows is a few
// buffers. Values read back as fromWireValue would give them.
class RowBatchWriter final
{
public:
    explicit RowBatchWriter(vellumex::ProviderRows& batch) : m_batch(batch) {}

    void append(const QVariantList& row);
    int rows() const { return int(m_batch.row_count()); }
    // Bytes of values held so far, for deciding when to send the batch.
    size_t bytes() const;

private:
    vellumex::ProviderRows& m_batch;
    QStringEncoder m_utf8{QStringEncoder::Utf8};
};

// Appends a batch's rows of `columns` values each to `rows`. False, with `error` set, when the
// batch does not hold what it announces (nothing is appended then).
bool readRowBatch(const vellumex::ProviderRows& batch, size_t columns, std::vector<QVariantList>& rows,
                  QString* error);
