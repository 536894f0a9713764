/*
 * Both classes make their change in the constructor and undo it in the destructor, so a test that
 * returns early still cleans up. Nested ScopedEnv objects for one variable unwind in reverse
 * order, each restoring the value it found.
 */
#pragma once
// A temporary folder for one test, removed with everything in it afterwards,
// and a setter of one environment variable for the same span.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace velmora::test {

class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X characters in place, so it needs this writable string and not a
        // literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            m_path = made;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    std::filesystem::path write(const std::string& name, const std::string& contents) const
    {
        auto file = m_path / name;
        std::filesystem::create_directories(file.parent_path());
        // The unnamed stream closes at the end of the statement, so the contents are written out
        // before the path is returned.
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

private:
    std::filesystem::path m_path;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : m_name(name)
    {
        // Copied, since setenv may invalidate the pointer from getenv. An empty optional means
        // unset, which differs from set but empty.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}
