/*
 * Turns a media file back into RGB pictures, sound samples and a list of packet ends. Packets are
 * read in file order and handed to the decoder of their stream, which is drained after each one;
 * pictures then go to the sink or the result, sound to the result. Both decoders are flushed at
 * the end, since they may still hold frames. A failure before the video decoder is open returns a
 * result with `opened` false, while a missing sound track is accepted.
 */
#include "decoded.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

namespace test {

namespace {

// Owns its codec and scaler contexts; both free calls accept null, so a Decoder that failed to
// open, or never met a picture, is destroyed the same way.
struct Decoder {
    AVCodecContext* codec = nullptr;
    int stream = -1;
    SwsContext* to_rgb = nullptr;
    ~Decoder() {
        avcodec_free_context(&codec);
        sws_freeContext(to_rgb);
    }

    bool open(AVFormatContext* format, AVMediaType type) {
        stream = av_find_best_stream(format, type, -1, -1, nullptr, 0);
        if (stream < 0) return false;
        const AVCodecParameters* parameters = format->streams[stream]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, parameters) < 0) return false;
        // keep_sound reads this back through drain as the unit of each frame's pts.
        codec->pkt_timebase = format->streams[stream]->time_base;
        return avcodec_open2(codec, decoder, nullptr) >= 0;
    }
};

// `to_rgb` is made for the first picture and kept for the others.
void keep_picture(const AVFrame* frame, SwsContext*& to_rgb, Decoded& out, const PictureSink& sink) {
    // Source and target sizes are equal, so only the pixel format changes. The cached context is
    // replaced if a later frame differs in size or format.
    to_rgb = sws_getCachedContext(to_rgb, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                  frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    std::vector<uint8_t> rgb(size_t(frame->width) * frame->height * 3);
    uint8_t* planes[1] = {rgb.data()};
    int strides[1] = {frame->width * 3};
    sws_scale(to_rgb, frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (sink)
        sink(std::move(rgb));
    else
        out.frames.push_back(std::move(rgb));
}

// Of `count` frames of sound from `start` (in `time_base`), those from the
// moment 0 on: what comes before it is the encoder's lead-in, which a player
// does not play with the first picture.
int64_t heard_from_zero(int64_t start, int64_t count, AVRational time_base, int rate) {
    if (start == AV_NOPTS_VALUE || start >= 0) return count;
    // A start of -500 in units of 1/rate with a count of 1024 leaves 524; a block that ends before
    // 0 gives 0, not a negative count.
    return std::clamp<int64_t>(count + av_rescale_q(start, time_base, AVRational{1, rate}), 0, count);
}

void keep_sound(const AVFrame* frame, AVRational time_base, Decoded& out) {
    int64_t heard = heard_from_zero(frame->pts, frame->nb_samples, time_base, frame->sample_rate);
    out.sound_frames += heard;
    if (frame->format == AV_SAMPLE_FMT_S16) {
        // Lead-in is dropped from the front, so the kept samples are counted back from the end,
        // two values to a stereo frame.
        const auto* end = reinterpret_cast<const int16_t*>(frame->data[0]) + frame->nb_samples * 2;
        out.sound.insert(out.sound.end(), end - heard * 2, end);
    }
}

void drain(Decoder& d, AVFrame* frame, Decoded& out, bool video, const PictureSink& sink) {
    // Ends when the decoder wants more input, is fully flushed or fails.
    while (avcodec_receive_frame(d.codec, frame) >= 0) {
        if (video)
            keep_picture(frame, d.to_rgb, out, sink);
        else
            keep_sound(frame, d.codec->pkt_timebase, out);
        av_frame_unref(frame);
    }
}

}  // namespace

Decoded decode(const std::string& path, const PictureSink& picture) {
    Decoded out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
    // Declared before the decoders, so they are destroyed first and the file is closed last, on
    // every return path.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closing(&format, avformat_close_input);
    if (avformat_find_stream_info(format, nullptr) < 0) return out;
    Decoder video, audio;
    if (!video.open(format, AVMEDIA_TYPE_VIDEO)) return out;
    bool has_audio = audio.open(format, AVMEDIA_TYPE_AUDIO);
    out.opened = true;
    out.width = video.codec->width;
    out.height = video.codec->height;
    AVRational rate = format->streams[video.stream]->avg_frame_rate;
    out.rate_num = rate.num;
    out.rate_den = rate.den;
    out.video_codec = avcodec_get_name(video.codec->codec_id);
    if (has_audio) {
        out.audio_codec = avcodec_get_name(audio.codec->codec_id);
        out.sample_rate = audio.codec->sample_rate;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(format, packet) >= 0) {
        Decoder* d = packet->stream_index == video.stream                ? &video
                     : has_audio && packet->stream_index == audio.stream ? &audio
                                                                         : nullptr;
        // A packet of unknown position is left out of the list but still decoded.
        if (d && packet->pos >= 0) {
            AVRational time_base = format->streams[packet->stream_index]->time_base, rate{1, out.sample_rate};
            int64_t sound = d == &video ? 0
                                        : heard_from_zero(packet->pts, av_rescale_q(packet->duration, time_base, rate),
                                                          time_base, out.sample_rate);
            out.packets.push_back({d == &video, packet->pos + packet->size, sound});
        }
        // A packet the decoder refuses is skipped and reading goes on.
        if (d && avcodec_send_packet(d->codec, packet) >= 0) drain(*d, frame, out, d == &video, picture);
        av_packet_unref(packet);
    }
    // A null packet starts the flush, which releases pictures held back for reordering.
    avcodec_send_packet(video.codec, nullptr);
    drain(video, frame, out, true, picture);
    if (has_audio) {
        avcodec_send_packet(audio.codec, nullptr);
        drain(audio, frame, out, false, picture);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return out;
}

uint64_t digest(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ull;
    // The product wraps modulo 2^64, as unsigned arithmetic does; byte order affects the result.
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

}  // namespace test
