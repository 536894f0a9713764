#pragma once
// The shared conformance corpus, read-only, beside the checkout (the build's
// VELMORA_CORPUS_DIR). A clone without it still builds and tests: the tests
// that need it skip, saying where they looked.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velmora::testing {

inline std::string corpusDir() { return VELMORA_CORPUS_DIR; }

inline bool haveCorpus() { return std::filesystem::is_directory(corpusDir()); }

inline std::string noCorpusMessage()
{
    return "the conformance corpus is not at " + corpusDir() + " (configure with -DVELMORA_CORPUS_DIR=... to use one)";
}

}

// Ends the running test as skipped when there is no corpus.
#define VELMORA_SKIP_WITHOUT_CORPUS()                                        \
    do {                                                                     \
        if (!::velmora::testing::haveCorpus())                               \
            GTEST_SKIP() << ::velmora::testing::noCorpusMessage();           \
    } while (false)
