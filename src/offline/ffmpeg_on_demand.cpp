// FFmpeg's libraries, loaded when the program first records rather than
// when it starts: they bring some hundred and fifty libraries with them,
// whose loading alone took longer than the show may take to its first
// frame. The recorder calls FFmpeg's functions as written; the program is
// linked with these definitions of them instead of the libraries, and each
// one finds its library's own on its first call and hands every call on.
// A function the recorder begins to use needs a line here: the program's
// link says which.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

enum Library { avutil, avcodec, avformat };

void* open_library(const char* name) {
    // Global, so that each library finds the ones it was built against.
    void* handle = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        std::fprintf(stderr, "morvane: cannot record without FFmpeg's libraries: %s\n", dlerror());
        std::exit(1);
    }
    return handle;
}

void* library(Library which) {
    // In the order they need each other.
    static void* const handles[] = {
        open_library("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)),
        open_library("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)),
        open_library("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)),
    };
    return handles[which];
}

void* find(Library which, const char* name) {
    void* function = dlsym(library(which), name);
    if (!function) {
        std::fprintf(stderr, "morvane: cannot record: FFmpeg's libraries lack %s\n", name);
        std::exit(1);
    }
    return function;
}

}  // namespace

#define ON_DEMAND(library, result, name, parameters, arguments)                              \
    extern "C" result name parameters {                                                      \
        static const auto found = reinterpret_cast<decltype(&::name)>(find(library, #name)); \
        return found arguments;                                                              \
    }

ON_DEMAND(avutil, int, av_channel_layout_copy, (AVChannelLayout * to, const AVChannelLayout* from), (to, from))
ON_DEMAND(avutil, void, av_dict_free, (AVDictionary * *dictionary), (dictionary))
ON_DEMAND(avutil, int, av_dict_set, (AVDictionary * *dictionary, const char* key, const char* value, int flags),
          (dictionary, key, value, flags))
ON_DEMAND(avutil, AVFrame*, av_frame_alloc, (void), ())
ON_DEMAND(avutil, void, av_frame_free, (AVFrame * *frame), (frame))
ON_DEMAND(avutil, int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align))
ON_DEMAND(avutil, int, av_frame_make_writable, (AVFrame * frame), (frame))
ON_DEMAND(avutil, void, av_log_set_level, (int level), (level))
ON_DEMAND(avutil, int, av_opt_set, (void* object, const char* name, const char* value, int flags),
          (object, name, value, flags))
ON_DEMAND(avutil, int, av_opt_set_int, (void* object, const char* name, int64_t value, int flags),
          (object, name, value, flags))
ON_DEMAND(avutil, int, av_strerror, (int code, char* text, size_t size), (code, text, size))

ON_DEMAND(avcodec, AVPacket*, av_packet_alloc, (void), ())
ON_DEMAND(avcodec, void, av_packet_free, (AVPacket * *packet), (packet))
ON_DEMAND(avcodec, void, av_packet_rescale_ts, (AVPacket * packet, AVRational from, AVRational to), (packet, from, to))
ON_DEMAND(avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
ON_DEMAND(avcodec, const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id))
ON_DEMAND(avcodec, const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name))
ON_DEMAND(avcodec, void, avcodec_free_context, (AVCodecContext * *context), (context))
ON_DEMAND(avcodec, const char*, avcodec_get_name, (enum AVCodecID id), (id))
ON_DEMAND(avcodec, int, avcodec_open2, (AVCodecContext * context, const AVCodec* codec, AVDictionary** options),
          (context, codec, options))
ON_DEMAND(avcodec, int, avcodec_parameters_from_context,
          (AVCodecParameters * parameters, const AVCodecContext* context), (parameters, context))
ON_DEMAND(avcodec, int, avcodec_receive_packet, (AVCodecContext * context, AVPacket* packet), (context, packet))
ON_DEMAND(avcodec, int, avcodec_send_frame, (AVCodecContext * context, const AVFrame* frame), (context, frame))

ON_DEMAND(avformat, int, av_interleaved_write_frame, (AVFormatContext * format, AVPacket* packet), (format, packet))
ON_DEMAND(avformat, int, av_write_trailer, (AVFormatContext * format), (format))
ON_DEMAND(avformat, int, avformat_alloc_output_context2,
          (AVFormatContext * *format, const AVOutputFormat* output, const char* name, const char* file),
          (format, output, name, file))
ON_DEMAND(avformat, void, avformat_free_context, (AVFormatContext * format), (format))
ON_DEMAND(avformat, AVStream*, avformat_new_stream, (AVFormatContext * format, const AVCodec* codec), (format, codec))
ON_DEMAND(avformat, int, avformat_write_header, (AVFormatContext * format, AVDictionary** options), (format, options))
ON_DEMAND(avformat, int, avio_closep, (AVIOContext * *io), (io))
ON_DEMAND(avformat, int, avio_open, (AVIOContext * *io, const char* url, int flags), (io, url, flags))
