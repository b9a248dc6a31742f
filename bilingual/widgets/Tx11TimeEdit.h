#pragma once

#include <QTimeEdit>

// A time-of-day box that reads and writes the integer form hours * 100 + minutes.
class Tx11TimeEdit final : public QTimeEdit
{
    Q_OBJECT
    Q_PROPERTY(int Time READ timeValue WRITE setTimeValue)

public:
    explicit Tx11TimeEdit(QWidget* parent = nullptr);

    int timeValue() const;
    // A value that is no time of day shows midnight.
    void setTimeValue(int time);
};
