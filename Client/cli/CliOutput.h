#pragma once

#include <QString>

namespace Cli {

// Where the commands write. The program writes to its standard output and error; a test keeps
// the text. Results go to out, notes, errors and progress to err.
class CliOutput
{
public:
    virtual ~CliOutput() = default;
    // Writes the text as it is (no line end is added).
    virtual void writeOut(const QString& text) = 0;
    virtual void writeErr(const QString& text) = 0;
    // Whether err is a terminal, where a progress line may be rewritten in place.
    virtual bool errIsTerminal() const { return false; }
};

// The process's standard output and error.
class StandardOutput final : public CliOutput
{
public:
    void writeOut(const QString& text) override;
    void writeErr(const QString& text) override;
    bool errIsTerminal() const override;
};

// Keeps what the commands write, for tests.
class CapturedOutput final : public CliOutput
{
public:
    void writeOut(const QString& text) override { out += text; }
    void writeErr(const QString& text) override { err += text; }

    QString out;
    QString err;
};

} // namespace Cli
