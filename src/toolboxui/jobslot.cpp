#include "toolboxui/jobslot.h"

namespace tvn::toolboxui {

toolbox::RunBatch *JobSlot::begin(const std::shared_ptr<toolbox::SignalModel> &model, const Dict &parm, QObject *owner,
                                  const toolbox::BatchServices &services)
{
    if (running())
        return nullptr;
    auto *job = new toolbox::RunBatch(model.get(), parm, owner, services);
    pt1 = job;
    m_jobModel = model;
    return job;
}

bool JobSlot::beginScript()
{
    if (running())
        return false;
    m_scriptRunning = true;
    return true;
}

bool JobSlot::endScript()
{
    if (!m_scriptRunning)
        return false;
    m_scriptRunning = false;
    return true;
}

void JobSlot::end()
{
    if (pt1)
        pt1->deleteLater();
    pt1.clear();
    m_jobModel.reset();
}

void JobSlot::stop(const std::function<void()> &consoleStop)
{
    if (pt1)
        pt1->stop();
    if (m_scriptRunning && consoleStop)
        consoleStop();
}

}  // namespace tvn::toolboxui
