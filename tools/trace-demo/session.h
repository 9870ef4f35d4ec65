#pragma once
// A scripted session of the workbench on one recording, with screenshots of every step.
#include <memory>

#include <QString>

#include "data/tracestore.h"

int runSession(const std::shared_ptr<tvn::TvnSamData> &recording, const QString &folder);
