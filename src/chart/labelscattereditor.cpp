#include "chart/labelscattereditor.h"

#include "base/errors.h"
#include "chart/lineeditors.h"

namespace tvn::chart {

Taggeddotform::Taggeddotform(const QList<Dict> &settingparm) : QWidget(nullptr)
{
    setupUi(this);
    m_parm = settingparm;
    connect(pbt_applytoall, &QPushButton::clicked, this, &Taggeddotform::applytoall);
    _initcontrol();
}

void Taggeddotform::_initcontrol()
{
    sclabelEditer.clear();
    for (qsizetype i = 0; i < m_parm.size(); ++i) {
        auto *page = new Dotform(m_parm[i]);
        // each tab shows only its group's rows; the button under the tabs speaks for all
        page->pbt_applytoall->hide();
        sclabelEditer.append(page);
        tabWidget->addTab(page, QStringLiteral("label%1").arg(i));
    }
}

void Taggeddotform::writesetting()
{
    for (qsizetype i = 0; i < sclabelEditer.size(); ++i) {
        if (i >= m_parm.size())
            throw IndexError(QStringLiteral("list index out of range"));
        sclabelEditer[i]->setSettingparm(m_parm[i]);
        sclabelEditer[i]->writesetting();
    }
}

QList<Dict> Taggeddotform::readsetting() const
{
    QList<Dict> out;
    for (const Dotform *page : sclabelEditer)
        out.append(page->readsetting());
    return out;
}

void Taggeddotform::applytoall()
{
    emit applyall(objectName(), readsetting());
}

}  // namespace tvn::chart
