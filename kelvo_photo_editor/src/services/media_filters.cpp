/*
 * Keeps the preset table and finds a preset in it by id. The table is built at the first call and
 * is const from then on, so a pointer from findMediaFilter stays good while the program runs.
 */
#include "services/media_filters.h"

namespace kelvo {

const std::vector<MediaFilter>& mediaFilters() {
  // The filter page starts on the first entry and takes an empty chain to mean no filter. Drafts
  // store the id, so a changed id no longer matches the drafts that name it. In a chain a comma
  // feeds one filter into the next and a semicolon parts the branches: "glow" splits the frame,
  // blurs copy [b] into [g] and blends that with copy [a].
  static const std::vector<MediaFilter> filters = {
      {"original", "Original", ""},
      {"smooth", "Smooth skin", "smartblur=lr=3:ls=0.8:lt=-12"},
      {"smooth_more", "Extra smooth", "smartblur=lr=5:ls=1.0:lt=-20"},
      {"glow", "Soft glow", "split[a][b];[b]gblur=sigma=12[g];[a][g]blend=all_mode=screen:all_opacity=0.35"},
      {"dreamy", "Dreamy", "split[a][b];[b]gblur=sigma=8[g];[a][g]blend=all_mode=average"},
      {"vivid", "Vivid", "eq=saturation=1.5:contrast=1.1"},
      {"pop", "Pop", "eq=saturation=2.2:contrast=1.25"},
      {"bright", "Brighter", "curves=preset=lighter"},
      {"dark", "Darker", "curves=preset=darker"},
      {"contrast", "High contrast", "curves=preset=strong_contrast"},
      {"warm", "Warm", "colorbalance=rs=0.1:gs=0.02:bs=-0.1"},
      {"cool", "Cool", "colorbalance=rs=-0.1:gs=0.0:bs=0.12"},
      {"golden", "Golden hour", "colorbalance=rs=0.15:gs=0.05:bs=-0.12,eq=saturation=1.2"},
      {"teal_orange", "Teal & orange", "colorbalance=rs=0.12:gs=0.0:bs=-0.08:rh=-0.06:gh=0.0:bh=0.1"},
      {"mono", "Black & white", "hue=s=0"},
      {"noir", "Noir", "hue=s=0,eq=contrast=1.5:brightness=-0.03"},
      {"sepia", "Sepia", "colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131"},
      {"vintage", "Vintage", "curves=preset=vintage"},
      {"cross", "Cross process", "curves=preset=cross_process"},
      {"faded", "Faded", "curves=all='0/0.12 1/0.88',eq=saturation=0.75"},
      {"vignette", "Vignette", "vignette=PI/4"},
      {"sharpen", "Sharpen", "unsharp=5:5:1.0:5:5:0.0"},
      {"blur", "Blur", "gblur=sigma=8"},
      {"grain", "Film grain", "noise=alls=18:allf=t+u"},
      {"sketch", "Sketch", "edgedetect=low=0.1:high=0.3,negate"},
      {"negative", "Negative", "negate"},
      {"mirror", "Mirror", "hflip"},
  };
  return filters;
}

const MediaFilter* findMediaFilter(const QString& id) {
  for (const MediaFilter& filter : mediaFilters())
    if (filter.id == id) return &filter;
  return nullptr;
}

}  // namespace kelvo
