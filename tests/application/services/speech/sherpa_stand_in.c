/* A stand-in for the speech engine's C library with the same entry points, for tests: no voice
 * model can be had here. An engine is made only for an existing model file; each text gives
 * 100 samples per byte of a 440 Hz tone at 22,050 samples per second. Every call is appended to
 * the file $VANTREL_STAND_IN_LOG ("create <model>", "generate <speed> <main|worker> <text>",
 * "destroy"); $VANTREL_STAND_IN_DELAY_MS makes each generate take that long. */
#include <math.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef struct {
  const char* model;
  const char* lexicon;
  const char* tokens;
  const char* data_dir;
  float noise_scale, noise_scale_w, length_scale;
  const char* dict_dir;
} StandInVits;

typedef struct {
  const float* samples;
  int32_t n;
  int32_t sample_rate;
} StandInAudio;

/* The process's main thread is the one whose thread id is the process id: the library may be
 * opened first from any thread. */
static int on_main_thread(void) { return (pid_t)syscall(SYS_gettid) == getpid(); }

static void log_line(const char* kind, const char* detail) {
  const char* path = getenv("VANTREL_STAND_IN_LOG");
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s %s\n", kind, detail ? detail : "");
  fclose(f);
}

void* SherpaOnnxCreateOfflineTts(const void* config) {
  const StandInVits* v = (const StandInVits*)config;
  struct stat st;
  if (!v->model || stat(v->model, &st) != 0) return NULL;
  log_line("create", v->model);
  return calloc(1, 16);
}

void SherpaOnnxDestroyOfflineTts(const void* tts) {
  log_line("destroy", "");
  free((void*)tts);
}

const StandInAudio* SherpaOnnxOfflineTtsGenerate(const void* tts, const char* text, int32_t sid, float speed) {
  (void)tts;
  (void)sid;
  const char* delay = getenv("VANTREL_STAND_IN_DELAY_MS");
  if (delay) usleep((useconds_t)atoi(delay) * 1000);
  char detail[1200];
  snprintf(detail, sizeof detail, "%.2f %s %s", speed, on_main_thread() ? "main" : "worker",
           text);
  log_line("generate", detail);
  StandInAudio* a = calloc(1, sizeof *a);
  const int32_t n = (int32_t)strlen(text) * 100;
  float* s = malloc(sizeof(float) * (size_t)(n > 0 ? n : 1));
  for (int32_t i = 0; i < n; ++i) s[i] = 0.3f * sinf(2.0f * 3.14159265f * 440.0f * (float)i / 22050.0f);
  a->samples = s;
  a->n = n;
  a->sample_rate = 22050;
  return a;
}

void SherpaOnnxDestroyOfflineTtsGeneratedAudio(const StandInAudio* a) {
  if (!a) return;
  free((void*)a->samples);
  free((void*)a);
}
