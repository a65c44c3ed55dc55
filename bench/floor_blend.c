/* The floor for the peer job: the least a program must do, written plainly
 * with libjpeg-turbo. Decodes every input on two threads (all held at once),
 * blends them bottom first at 50% over white on two threads, and encodes
 * the result at quality 90 with the library's defaults (4:2:0), as the
 * batch mode writes it. Built by peers.sh.
 * Usage: floor_blend OUT.jpg IN1.jpg ... (IN1 is the top layer; all inputs
 * have the first one's size) */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <jpeglib.h>

typedef struct {
  unsigned char* pixels; /* BGR rows, width * 3 bytes each */
  int width, height;
} Picture;

static char** g_paths;
static Picture* g_pictures;
static int g_count;

static void* read_file(const char* path, unsigned long* size) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fseek(f, 0, SEEK_SET);
  void* data = malloc((size_t)n);
  if (data && fread(data, 1, (size_t)n, f) != (size_t)n) {
    free(data);
    data = NULL;
  }
  fclose(f);
  *size = (unsigned long)n;
  return data;
}

static void decode(const char* path, Picture* p) {
  unsigned long size = 0;
  unsigned char* data = read_file(path, &size);
  if (!data) {
    fprintf(stderr, "cannot read %s\n", path);
    exit(1);
  }
  struct jpeg_decompress_struct cinfo;
  struct jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  p->width = (int)cinfo.output_width;
  p->height = (int)cinfo.output_height;
  p->pixels = malloc((size_t)p->width * 3 * (size_t)p->height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = p->pixels + (size_t)cinfo.output_scanline * (size_t)p->width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  free(data);
}

static void* decode_every_other(void* arg) {
  for (int i = (int)(size_t)arg; i < g_count; i += 2) decode(g_paths[i], &g_pictures[i]);
  return NULL;
}

typedef struct {
  unsigned char* canvas;
  size_t begin, end; /* bytes */
} Band;

/* dst = (src * 128 + dst * 127 + 127) / 255, bottom layer first */
static void* blend_band(void* arg) {
  Band* b = arg;
  for (int i = g_count - 1; i >= 0; --i) {
    const unsigned char* s = g_pictures[i].pixels;
    unsigned char* d = b->canvas;
    for (size_t k = b->begin; k < b->end; ++k) d[k] = (unsigned char)((s[k] * 128u + d[k] * 127u + 127u) / 255u);
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s OUT.jpg IN1.jpg ...\n", argv[0]);
    return 2;
  }
  g_paths = argv + 2;
  g_count = argc - 2;
  g_pictures = calloc((size_t)g_count, sizeof(Picture));
  pthread_t t;
  pthread_create(&t, NULL, decode_every_other, (void*)1);
  decode_every_other((void*)0);
  pthread_join(t, NULL);

  const int w = g_pictures[0].width, h = g_pictures[0].height;
  for (int i = 1; i < g_count; ++i)
    if (g_pictures[i].width != w || g_pictures[i].height != h) {
      fprintf(stderr, "%s: every input must have the first one's size\n", g_paths[i]);
      return 1;
    }
  const size_t bytes = (size_t)w * 3 * (size_t)h;
  unsigned char* canvas = malloc(bytes);
  memset(canvas, 255, bytes);
  Band halves[2] = {{canvas, 0, bytes / 2}, {canvas, bytes / 2, bytes}};
  pthread_create(&t, NULL, blend_band, &halves[1]);
  blend_band(&halves[0]);
  pthread_join(t, NULL);

  FILE* out = fopen(argv[1], "wb");
  if (!out) {
    perror(argv[1]);
    return 1;
  }
  struct jpeg_compress_struct cinfo;
  struct jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = (JDIMENSION)w;
  cinfo.image_height = (JDIMENSION)h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = canvas + (size_t)cinfo.next_scanline * (size_t)w * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  fclose(out);
  return 0;
}
