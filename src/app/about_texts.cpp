/*
 * Formats the About box's texts: the version from the build's version macros, and the machine's
 * data from the context. AboutMachineReader::Read reads that data through the command layer,
 * taking the job session first when job control is given; MakeAboutTexts uses the data only when
 * told the machine answered.
 */
#include "app/about_texts.h"

#include <cmath>

#include "machine_link/command_layer.h"
#include "machine_link/machine_context.h"
#include "machine_operation/job_panel.h"
#include "model/numeric.h"
#include "model/program_environment.h"

#ifndef VELLISK_VERSION_MAJOR
#define VELLISK_VERSION_MAJOR 0
#define VELLISK_VERSION_MINOR 0
#define VELLISK_VERSION_PATCH 0
#define VELLISK_VERSION_TWEAK 0
#endif

namespace vellisk {

std::string GetVersionString(bool withRelease, bool withBuild) {
    std::string v = std::to_string(VELLISK_VERSION_MAJOR) + "." + std::to_string(VELLISK_VERSION_MINOR);
    if (withRelease) v += "." + std::to_string(VELLISK_VERSION_PATCH);
    // The build number does not need the release: (false, true) gives "major.minor.build".
    if (withBuild) v += "." + std::to_string(VELLISK_VERSION_TWEAK);
    return v;
}

std::string WorkAreaText(double x, double y) {
    // Infinite or NaN sizes show as 0.
    auto whole = [](double v) { return std::isfinite(v) ? static_cast<long long>(RoundHalfEven(v)) : 0LL; };
    return std::to_string(whole(x)) + "x" + std::to_string(whole(y));
}

std::string ProductionDateText(const std::string& date, const std::string& noData) {
    if (date.size() < 8) return noData;
    // Only the first eight characters count: "12345678" gives "1234.56.78".
    return date.substr(0, 4) + "." + date.substr(4, 2) + "." + date.substr(6, 2);
}

std::string RunTimeText(std::int32_t minutes, const ProgramEnvironment& env) {
    // 125 minutes give "2", the hours word, "5", then the minutes word; no spaces are added here.
    return std::to_string(minutes / 60) + env.Text(TextId::AboutHours) + std::to_string(minutes % 60) +
           env.Text(TextId::AboutMinutes);
}

AboutTexts MakeAboutTexts(const MachineContext& ctx, const ProgramEnvironment& env, bool answered) {
    AboutTexts t;
    t.ver = GetVersionString(true, true);
    const std::string noData = env.Text(TextId::NoData);
    if (answered) {
        const auto& s = ctx.PlotState;
        t.prod = s.Producer;
        t.model = s.Model;
        t.obszar = WorkAreaText(ctx.WorkAreaX, ctx.WorkAreaY);
        t.dataprod = ProductionDateText(s.ProductionDate, noData);
        t.przebieg = RunTimeText(s.RunMinutes, env);
        t.ilpl = std::to_string(s.FileCount);
    } else {
        t.prod = t.model = t.obszar = t.dataprod = t.przebieg = t.ilpl = noData;
    }
    t.dealerPanel = env.Lang.CountryCode == 886;
    return t;
}

bool AboutMachineReader::Read() {
    // The read takes the session (a held job whose connection went no longer keeps it); while
    // anything else has the machine the last read stands.
    if (jobs_) (void)jobs_->State();
    const JobSession::Lease lease = jobs_ ? jobs_->Session().Take(JobRequest::MachineDialog) : JobSession::Lease();
    // With job control and a refused lease nothing is read; without job control the read always
    // goes ahead.
    if (jobs_ && !lease) return lastRead_;
    // A status read that timed out does not count as an answer.
    lastRead_ = layer_.ReadStatus() && !layer_.TimedOut();
    if (lastRead_) layer_.ReadMachineInfo();
    return lastRead_;
}

}  // namespace vellisk
