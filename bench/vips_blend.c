/* The peer job in libvips: eight layers, each at 50% over the result so
 * far, starting from white; JPEG quality 90 out with 4:2:0 chroma like the
 * batch mode's (libvips leaves chroma whole at quality 90 unless told).
 * Built by peers.sh. */
#include <stdio.h>
#include <vips/vips.h>

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0])) vips_error_exit(NULL);
  if (argc < 3) {
    fprintf(stderr, "usage: %s OUT.jpg IN1.jpg ... (IN1 is the top layer)\n", argv[0]);
    return 2;
  }
  VipsImage* first = vips_image_new_from_file(argv[2], "access", VIPS_ACCESS_SEQUENTIAL, NULL);
  if (!first) vips_error_exit(NULL);
  VipsImage* acc = NULL;
  /* white canvas of the first layer's size */
  VipsImage* black = NULL;
  if (vips_black(&black, first->Xsize, first->Ysize, "bands", 3, NULL) ||
      vips_linear1(black, &acc, 1.0, 255.0, NULL))
    vips_error_exit(NULL);
  g_object_unref(black);
  for (int i = argc - 1; i >= 2; --i) {
    VipsImage* in = i == 2 ? first : vips_image_new_from_file(argv[i], "access", VIPS_ACCESS_SEQUENTIAL, NULL);
    VipsImage *a = NULL, *b = NULL, *sum = NULL;
    if (!in || vips_linear1(acc, &a, 0.5, 0.0, NULL) || vips_linear1(in, &b, 0.5, 0.0, NULL) ||
        vips_add(a, b, &sum, NULL))
      vips_error_exit(NULL);
    g_object_unref(acc);
    g_object_unref(a);
    g_object_unref(b);
    if (i != 2) g_object_unref(in);
    acc = sum;
  }
  VipsImage* out = NULL;
  if (vips_cast_uchar(acc, &out, NULL) || vips_jpegsave(out, argv[1], "Q", 90, "subsample_mode",
                                                  VIPS_FOREIGN_SUBSAMPLE_ON, NULL))
    vips_error_exit(NULL);
  g_object_unref(out);
  g_object_unref(acc);
  g_object_unref(first);
  vips_shutdown();
  return 0;
}
