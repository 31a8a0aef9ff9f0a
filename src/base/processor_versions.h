// A hot loop built for several processor extensions. The versions that this
// processor runs are found once, the fastest first and the plain one last;
// the one in use is the fastest, unless a test chose another to compare it
// with the plain one, or the extensions in use were narrowed to measure, on
// this processor, what one without the wider extensions runs.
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

// The vector extensions a version needs, from none up: most viewers'
// processors have AVX2, fewer AVX-512 (AVX512BW at least) as well.
enum class Extensions { plain, avx2, avx512 };

// The widest extensions whose versions every hot loop uses: all that the
// processor has, unless narrowed.
inline Extensions& extensions_in_use() {
    static Extensions widest = Extensions::avx512;
    return widest;
}
inline void use_extensions(Extensions widest) { extensions_in_use() = widest; }

template <class Function>
struct ProcessorVersion {
    const char* name;
    Extensions needs;
    Function run;
};

template <class Function>
class ProcessorVersions {
public:
    struct Candidate {
        // Nonzero where this processor runs it: __builtin_cpu_supports, which
        // takes only a name written out.
        int runs;
        Extensions needs;
        const char* name;
        Function run;
    };
    // Fastest first; the last runs on every processor.
    ProcessorVersions(std::initializer_list<Candidate> candidates) {
        for (const Candidate& c : candidates)
            if (c.runs) all_.push_back({c.name, c.needs, c.run});
    }
    const std::vector<ProcessorVersion<Function>>& all() const { return all_; }
    // The chosen one, or the fastest within the extensions in use.
    const ProcessorVersion<Function>& in_use() const {
        if (chosen_) return *chosen_;
        for (const auto& version : all_)
            if (version.needs <= extensions_in_use()) return version;
        return all_.back();
    }
    void use(const ProcessorVersion<Function>& version) { chosen_ = &version; }

private:
    std::vector<ProcessorVersion<Function>> all_;
    const ProcessorVersion<Function>* chosen_ = nullptr;
};

}  // namespace platform
