// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/run_program.h"

#include <fcntl.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/cgroup.h"

namespace apptest {

// Blocks until the child has ended. The folder is left in place so that the caller can read the
// screenshots through pstrFolder, and stderr goes to a file there rather than a pipe, which could
// fill and stall the child while the parent waits.
RUN RunProgram(const char *pszProgram, const std::string &strScript, const std::vector<std::string> &astrEnv,
               std::string *pstrFolder, const std::string &strCgroupProcs)
{
    char szTemplate[] = "/tmp/sample-run-XXXXXX";
    std::string strFolder = mkdtemp(szTemplate);
    if (pstrFolder) *pstrFolder = strFolder;
    std::ofstream(strFolder + "/run.script") << strScript;
    std::string strErr = strFolder + "/stderr.txt";
    std::string strExe = std::string(SAMPLE_BIN_DIR) + "/" + pszProgram;
    pid_t pid = fork();
    if (pid == 0) {
        // PM_SCRIPT below is a relative name, so the child must be in the folder before the
        // program starts. Exit codes 125, 126 and 127 tell the failed set-up steps apart.
        if (chdir(strFolder.c_str()) != 0) _exit(126);
        if (!strCgroupProcs.empty() && !pmtest::JoinCgroup(strCgroupProcs)) _exit(125);
        int fd = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        setenv("PM_DISPLAY", "headless", 1);
        setenv("PM_SCRIPT", "run.script", 1);
        unsetenv("PM_PORTS");
        // Set after the fixed values, so an entry for PM_PORTS survives the unsetenv above. putenv
        // keeps the pointer itself, and the strings live until execl.
        for (const std::string &s : astrEnv)
            putenv(const_cast<char *>(s.c_str()));
        execl(strExe.c_str(), strExe.c_str(), (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RUN run;
    run.iStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(strErr);
    std::stringstream ss;
    ss << in.rdbuf();
    run.strStderr = ss.str();
    return run;
}

SHOT ReadShot(const std::string &strPath)
{
    SHOT shot;
    png_image img = {};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, strPath.c_str())) return shot;
    img.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buf(PNG_IMAGE_SIZE(img));
    // The sizes are filled in only after the whole picture has decoded, so a damaged file gives
    // the same empty SHOT as an absent one.
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) return shot;
    shot.cx = (int)img.width;
    shot.cy = (int)img.height;
    shot.apix.resize((size_t)shot.cx * shot.cy);
    // Bytes 0x12, 0x34, 0x56 become 0x123456.
    for (size_t i = 0; i < shot.apix.size(); i++)
        shot.apix[i] = (uint32_t)buf[3 * i] << 16 | (uint32_t)buf[3 * i + 1] << 8 | buf[3 * i + 2];
    return shot;
}

}  // namespace apptest
