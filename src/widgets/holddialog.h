#pragma once
// A non-modal OK/Cancel box with one line of text; it reports the choice through applysignal()
// (true for OK, false for every other way of closing) and then deletes itself.
#include <QDialog>

// Several forms share the class name Ui_Dialog; each lives in its own namespace. The Qt headers
// the generated form includes come first, so their include guards keep them out of the namespace.
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
namespace holdform {
#ifndef Q_MOC_RUN
#include "ui_holdform.h"
#endif
}  // namespace holdform

namespace tvn::widgets {

class WaitDialog : public QDialog, public holdform::Ui_Dialog {
    Q_OBJECT
public:
    explicit WaitDialog(const QString &text, QWidget *parent = nullptr);

signals:
    void applysignal(bool accepted);

public slots:
    void accept() override;
    void reject() override;
};

}  // namespace tvn::widgets
