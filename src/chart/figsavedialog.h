#pragma once
// "Figure Save": where and how one figure is to be saved (folder, name, an image format the
// figure writes, resolution, transparency). It writes nothing: OK and Cancel each send
// saveSignal once, with the button and the parameters {fname, dpi, transparent} as the fields
// stand, and close the dialog; closing it any other way sends nothing.
#include <memory>

#include <QDialog>
#include <QStringList>

#include "base/dict.h"
#ifndef Q_MOC_RUN
#include "ui_figsavedialog.h"
#endif

namespace tvn::widgets {
class UserDialogs;
}  // namespace tvn::widgets

namespace tvn::chart {

class Sheetstoreform : public QDialog, public Ui_SheetstoreformForm {
    Q_OBJECT
public:
    explicit Sheetstoreform(QWidget *parent = nullptr);
    ~Sheetstoreform() override;

    // Prefills the name and the folder, and ticks "Transparent".
    void init(const QString &filename, const QString &path);
    // Lets the user choose the folder; a cancelled chooser keeps the folder shown.
    void getpath();
    // The suffix of the format chosen, with its dot.
    QString getfigformat() const;
    // {fname: folder + "/" + name + suffix (empty while both fields are), dpi, transparent}.
    Dict getsaveparm() const;
    // One suffix per item of `figformat`, in its order.
    const QStringList &format() const { return m_format; }

    // Where the folder chooser is asked (tests answer it).
    void setDialogs(std::unique_ptr<widgets::UserDialogs> dialogs);

signals:
    void saveSignal(bool accepted, const tvn::Dict &parm);

private:
    void acceptnew();
    void rejectnew();
    QStringList m_format;
    std::unique_ptr<widgets::UserDialogs> m_dialogs;
};

}  // namespace tvn::chart
