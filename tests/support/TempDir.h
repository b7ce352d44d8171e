// A scratch folder for one test, removed with everything in it when the test ends.
#ifndef VK_TESTS_TEMPDIR_H
#define VK_TESTS_TEMPDIR_H

#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<unsigned char> ReadFileBytes(const std::string& path);

#endif
