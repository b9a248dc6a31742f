#pragma once

#include "Tx11SpeedButton.h"
#include "TxDataSource.h"
#include "TxDbButton.h"

// A flat tool-bar button that acts on a data source's dataset and enables itself by its state (TxDbButton).
class Tx11dbSpeedButton final : public Tx11SpeedButton, public TxDbButton
{
    Q_OBJECT
    Q_PROPERTY(TxDataSource* _DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(int _DataAction READ dataActionValue WRITE setDataActionValue)
    Q_PROPERTY(int _EnabledWhen READ enabledWhenValue WRITE setEnabledWhenValue)
    Q_PROPERTY(bool _ApplyUpdates READ applyUpdates WRITE setApplyUpdates)

public:
    explicit Tx11dbSpeedButton(QWidget* parent = nullptr);
    Tx11dbSpeedButton(const QString& captionA, const QString& captionE, QWidget* parent = nullptr);
};
