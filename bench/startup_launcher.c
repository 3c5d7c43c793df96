/* Starts a program with its output dropped, waits for its end and prints, on
 * standard output, its peak resident size in kB (ru_maxrss of its rusage)
 * and the processor time it used in microseconds (user and system); exits
 * with the program's exit code. The start-up benchmark runs programs through it because a
 * child's ru_maxrss also counts the pages it copied from its parent at fork,
 * and this parent, using the C library alone, has few. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: startup_launcher PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(argv[1], argv + 1);
    _exit(127);
  }
  if (pid < 0) return 127;
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 127;
  const long long cpu = (long long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
                        usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  printf("%ld %lld\n", usage.ru_maxrss, cpu);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
