#pragma once
// A throw-away asset folder for tests that need files of their own (a build list, broken data).
// The engine reads from it while the object lives.

#include <string>

namespace jw::test {

class TempAssets {
public:
    TempAssets();
    ~TempAssets();
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    const std::string& dir() const { return dir_; }
    void write(const std::string& rel, const std::string& text); // creates folders
    std::string read(const std::string& rel) const;

private:
    std::string dir_;
    std::string previousRoot_;
};

// A fresh empty directory under /tmp, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace jw::test
