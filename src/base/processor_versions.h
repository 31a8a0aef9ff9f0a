// A hot loop built for several processor extensions. The versions that this
// processor runs are found once, the fastest first and the plain one last;
// the one in use is the fastest, unless a test chose another to compare it
// with the plain one.
#pragma once

#include <initializer_list>

// The x86 versions are built where the compiler targets x86; elsewhere only
// the plain versions, which the compiler vectorises for that processor.
#if defined(__x86_64__) || defined(__i386__)
#define MORVANE_X86_VERSIONS 1
#else
#define MORVANE_X86_VERSIONS 0
#endif
#include <vector>

namespace platform {

template <class Function>
struct ProcessorVersion {
    const char* name;
    Function run;
};

template <class Function>
class ProcessorVersions {
public:
    struct Candidate {
        // Nonzero where this processor runs it: __builtin_cpu_supports, which
        // takes only a name written out.
        int runs;
        const char* name;
        Function run;
    };
    // Fastest first; the last runs on every processor.
    ProcessorVersions(std::initializer_list<Candidate> candidates) {
        for (const Candidate& c : candidates)
            if (c.runs) all_.push_back({c.name, c.run});
    }
    const std::vector<ProcessorVersion<Function>>& all() const { return all_; }
    const ProcessorVersion<Function>& in_use() const { return chosen_ ? *chosen_ : all_.front(); }
    void use(const ProcessorVersion<Function>& version) { chosen_ = &version; }

private:
    std::vector<ProcessorVersion<Function>> all_;
    const ProcessorVersion<Function>* chosen_ = nullptr;
};

}  // namespace platform
