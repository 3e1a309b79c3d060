// Starting one run of a program on a node of the benchmark's host, for the tools that do
// something to the host while the run goes on.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// Starts program NODE BULLETIN HEADER.ANS in the current folder, its console going to the
// file console (made anew); gives the child's process id (-1 when it cannot be made).
inline pid_t StartRun(const std::string& program, const std::string& node, const std::string& bulletin,
                      const char* console) {
    std::fflush(stdout);  // the child must not write out what the parent still holds
    pid_t pid = fork();
    if (pid != 0) return pid;
    int out = open(console, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
    std::vector<std::string> words = {program, node, bulletin, "HEADER.ANS"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}
