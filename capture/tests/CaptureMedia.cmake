# The media the capture tests play and compare with, made with ffmpeg at build time (never
# committed): 3 s clips of 320x240 at 25 frames a second - motion JPEG with PCM sound in .avi
# (the typical Huffman tables, so frames still decode with their tables taken out), WMV 8 with
# WMA 2 in .wmv (and without sound in clip-silent.wmv), MPEG-1 with MPEG audio layer 2 in .mpg
# - .wmv clips whose sound lasts 4 s and 1.5 s of the 3 s picture, a .wmv of one frame, a 60 s
# two-channel 48 kHz 16-bit tone in .wav, and the .avi's frames as JPEG files with
# ffmpeg's decodes of them as BMP pictures.
# ffmpeg widens the half-size chroma of its decodes by repeating samples, where JPEG decoders
# interpolate between the sample centres; the reference pictures are therefore widened to full
# chroma with bilinear weights about the centres first, which gives the interpolating decode.
# The .mpg starts its streams at its first clock reference (no mux delay): Wine's MPEG-1
# splitter cuts off the last half second of video and more of the sound of a program stream
# whose streams start later (measured with ffmpeg's default delay of 0.5 s).
#
# ffprobe writes what it reads of each played clip's video (frames counted by decoding, stream
# duration, frame rate) beside it, as "<clip>.probe", for the playback tests to compare with.
find_program(QUILLMARK_FFMPEG ffmpeg REQUIRED)
find_program(QUILLMARK_FFPROBE ffprobe REQUIRED)

set(QUILLMARK_CAPTURE_MEDIA_DIR "${CMAKE_CURRENT_BINARY_DIR}/media")
set(media "${QUILLMARK_CAPTURE_MEDIA_DIR}")
set(ffmpeg "${QUILLMARK_FFMPEG}" -nostdin -loglevel error -y)
set(picture -f lavfi -i testsrc=size=320x240:rate=25:duration=3)
set(probe "${QUILLMARK_FFPROBE}" -v error -count_frames -select_streams v:0
          -show_entries stream=nb_read_frames,duration,r_frame_rate -of default=noprint_wrappers=1)
set(sound -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3)

add_custom_command(
  OUTPUT "${media}/clip.avi" "${media}/clip.wmv" "${media}/clip-silent.wmv" "${media}/clip.mpg"
         "${media}/clip-long-sound.wmv" "${media}/clip-short-sound.wmv" "${media}/clip-one-frame.wmv"
         "${media}/tone.wav" "${media}/clip.wmv.probe" "${media}/clip.mpg.probe"
         "${media}/frames/frames.stamp"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${media}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${media}/frames"
  COMMAND ${ffmpeg} ${picture} ${sound} -c:v mjpeg -huffman default -q:v 3 -pix_fmt yuvj420p
          -c:a pcm_s16le -ac 2 "${media}/clip.avi"
  COMMAND ${ffmpeg} ${picture} ${sound} -c:v wmv2 -b:v 800k -c:a wmav2 -b:a 128k -ac 2 "${media}/clip.wmv"
  COMMAND ${ffmpeg} ${picture} -c:v wmv2 -b:v 800k "${media}/clip-silent.wmv"
  COMMAND ${ffmpeg} ${picture} -f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 -c:v wmv2 -b:v 800k
          -c:a wmav2 -b:a 128k -ac 2 "${media}/clip-long-sound.wmv"
  COMMAND ${ffmpeg} ${picture} -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1.5 -c:v wmv2 -b:v 800k
          -c:a wmav2 -b:a 128k -ac 2 "${media}/clip-short-sound.wmv"
  COMMAND ${ffmpeg} ${picture} -frames:v 1 -c:v wmv2 -b:v 800k "${media}/clip-one-frame.wmv"
  COMMAND ${ffmpeg} ${picture} ${sound} -c:v mpeg1video -b:v 800k -r 25 -c:a mp2 -b:a 192k -ac 2
          -f mpeg -muxdelay 0 "${media}/clip.mpg"
  COMMAND ${probe} -o "${media}/clip.wmv.probe" "${media}/clip.wmv"
  COMMAND ${probe} -o "${media}/clip.mpg.probe" "${media}/clip.mpg"
  COMMAND ${ffmpeg} -f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 -ac 2 -c:a pcm_s16le
          "${media}/tone.wav"
  COMMAND ${ffmpeg} -i "${media}/clip.avi" -map 0:v -c:v copy -f image2 "${media}/frames/frame-%03d.jpg"
  COMMAND ${ffmpeg} -i "${media}/frames/frame-%03d.jpg"
          -vf "scale=flags=bilinear+accurate_rnd+full_chroma_int+full_chroma_inp:in_h_chr_pos=128:in_v_chr_pos=128,format=yuvj444p,scale=flags=accurate_rnd+full_chroma_int,format=bgr24"
          "${media}/frames/frame-%03d.bmp"
  COMMAND "${CMAKE_COMMAND}" -E touch "${media}/frames/frames.stamp"
  DEPENDS "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Making the capture tests' media with ffmpeg"
  VERBATIM)
# Clips whose picture is its frame's number, for the player's seeks: 6 s of 320x240 at 25 frames a
# second, bit i of the number a stripe 32 pixels wide from the left, white over black for a 1 and
# black over white for a 0 - WMV 8 with WMA 2 in .wmv, MPEG-1 with two B-frames between its
# reference frames and MPEG audio layer 2 in .mpg, H.264 (with B-frames, as x264 makes them by
# default) and AAC in .mp4; and one of 8 s and 320x360, without sound, in .wmv, for a file opened
# after one of another length and height. Made after the media above, whose command empties the
# folder.
set(numbered_geq
    "geq=lum='if(lt(Y,120),16+219*mod(floor(N/pow(2,floor(X/32))),2),235-219*mod(floor(N/pow(2,floor(X/32))),2))':cb=128:cr=128")
set(numbered_picture -f lavfi -i "color=c=black:s=320x240:r=25:d=6,${numbered_geq}")
set(numbered_sound -f lavfi -i sine=frequency=440:sample_rate=48000:duration=6)
add_custom_command(
  OUTPUT "${media}/numbered.wmv" "${media}/numbered-bframes.mpg" "${media}/numbered.mp4"
         "${media}/numbered-long.wmv"
  COMMAND ${ffmpeg} ${numbered_picture} ${numbered_sound} -c:v wmv2 -b:v 800k -c:a wmav2 -b:a 128k -ac 2
          "${media}/numbered.wmv"
  COMMAND ${ffmpeg} -f lavfi -i "color=c=black:s=320x360:r=25:d=8,${numbered_geq}" -c:v wmv2 -b:v 800k
          "${media}/numbered-long.wmv"
  COMMAND ${ffmpeg} ${numbered_picture} ${numbered_sound} -c:v mpeg1video -bf 2 -g 12 -b:v 800k -r 25 -c:a mp2
          -b:a 192k -ac 2 -f mpeg -muxdelay 0 "${media}/numbered-bframes.mpg"
  COMMAND ${ffmpeg} ${numbered_picture} ${numbered_sound} -c:v libx264 -pix_fmt yuv420p -g 25 -c:a aac -b:a 128k
          -ac 2 "${media}/numbered.mp4"
  DEPENDS "${CMAKE_CURRENT_LIST_FILE}" "${media}/clip.avi"
  COMMENT "Making the capture tests' numbered clips with ffmpeg"
  VERBATIM)
add_custom_target(capture_test_media
  DEPENDS "${media}/numbered.wmv" "${media}/numbered-bframes.mpg" "${media}/numbered.mp4" "${media}/numbered-long.wmv"
          "${media}/clip.avi" "${media}/clip.wmv" "${media}/clip-silent.wmv" "${media}/clip.mpg"
          "${media}/clip-long-sound.wmv" "${media}/clip-short-sound.wmv" "${media}/clip-one-frame.wmv"
          "${media}/tone.wav" "${media}/clip.wmv.probe" "${media}/clip.mpg.probe"
          "${media}/frames/frames.stamp")
