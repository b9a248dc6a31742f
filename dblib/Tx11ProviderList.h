#pragma once

#include "DbTypes.h"
#include "SqlFilter.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Tx11AdoConnection;

// One placeholder :Pn of a provider's statement: the form of text a client may send for it and
// the tables that text may name. A placeholder without a client form is filled by the server's
// own code only (setFragments).
struct ProviderSlot
{
    std::optional<FilterKind> clientKind;
    FilterScope scope;
};

// A named provider as the catalogue describes it.
struct ProviderDef
{
    QString name;
    QString commandText; // common dialect with :P1, :P2 … placeholders
    QString defaultValues;
    std::vector<ProviderSlot> slots; // slots[n - 1] belongs to :Pn
};

// The catalogue of providers every document service session publishes, in order.
const std::vector<ProviderDef>& ProviderCatalogue();

// The tables the document lists read and how they are joined (the FROM part of "DocList"): a
// condition written for a document list's placeholder holds over them.
const QString& DocListSource();

// One named provider of a session: its statement, the values its placeholders hold now (for this
// session only), and the rows of its last opening.
class Tx11ProviderItem final
{
public:
    Tx11ProviderItem(Tx11AdoConnection& connection, const ProviderDef& def);

    const QString& Name() const { return m_def.name; }
    const ProviderDef& definition() const { return m_def; }

    // Fills the placeholders from a ";"-separated text of values (the n-th value for :Pn; empty
    // values are kept), each read by the grammar of its placeholder, and opens the provider. A
    // refused value or a failing statement is written to the trace log and leaves the provider
    // closed; after a refused text the provider refuses to open, with the same reason, until a
    // text is accepted. Returns the error text, or empty.
    QString SetParams(const QString& params);
    // Reads the rows for the provider's statement in its place, each time the provider is read
    // (the server adding columns it places itself).
    using RowReader = std::function<DbResult(Tx11AdoConnection&, const BoundSql& statement)>;
    // Fills placeholders from fragments the server built itself, in order (nullopt keeps a value),
    // and sets the reader of every reading (the statement's own rows when empty).
    void setFragments(const std::vector<std::optional<BoundSql>>& fragments, RowReader reader = {});

    // Runs the statement and keeps its rows. Placeholders never filled take DefaultValues first.
    // Throws DbError (or SqlFilterError for refused values).
    const DbResult& open();
    // The rows for a client: those SetParams has just read, handed over once (a client sets the
    // parameters and then reads, and the statement need not run twice); otherwise it runs again.
    // The provider keeps no copy: a session does not hold a large list after sending it.
    DbResult read();
    // Runs the statement again if the provider is open; failures are ignored.
    void refresh();
    void close();
    bool isOpen() const { return m_open; }
    const DbResult& rows() const { return m_rows; }

    // The statement as it would run now, with its bound values.
    BoundSql statement() const;

private:
    std::vector<std::optional<BoundSql>> parse(const QString& params) const;

    Tx11AdoConnection& m_connection;
    ProviderDef m_def;
    std::vector<std::optional<BoundSql>> m_values; // per slot; nullopt: not filled yet
    bool m_everSet = false;
    std::optional<QString> m_refusal; // why the last parameter text was refused
    bool m_open = false;
    bool m_fresh = false; // m_rows come from SetParams and no client has read them yet
    RowReader m_reader;
    DbResult m_rows;
};

// The providers of one document service session, found by name without regard to case.
class Tx11ProviderList final
{
public:
    explicit Tx11ProviderList(Tx11AdoConnection& connection);
    Tx11ProviderList(const Tx11ProviderList&) = delete;
    Tx11ProviderList& operator=(const Tx11ProviderList&) = delete;

    Tx11ProviderItem* find(const QString& name);
    // Fills the named provider's placeholders and opens it; an unknown name is written to the
    // trace log. Returns the error text, or empty.
    QString SetParams(const QString& providerName, const QString& params);
    void Refresh(const QString& providerName);
    const std::vector<std::unique_ptr<Tx11ProviderItem>>& items() const { return m_items; }

private:
    std::vector<std::unique_ptr<Tx11ProviderItem>> m_items;
};
