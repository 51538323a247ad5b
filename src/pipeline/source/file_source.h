#pragma once

#include <cstdio>

#include "pipeline/context.h"
#include "pipeline/core/handle.h"
#include "pipeline/source/source.h"

namespace ombrix {

/// Plays a transport-stream file once, at the pace of its PCR.
class fileSource : public Source {
public:
    explicit fileSource(const PipelineContext& context) : context(context) {}
    ~fileSource() override;

    bool open(const std::string& path) override;

private:
    void run(std::stop_token stop) override;
    void play(const std::stop_token& stop);

    const PipelineContext context;
    Handle<std::FILE, std::fclose> file;
};

}  // namespace ombrix
