/* The host's version block. The application names its application-support
 * folder from the company and product names. Plain macros, so the Windows
 * resource compiler can read this file too. */
#ifndef KELVO_HOST_VERSION_INFO_H_
#define KELVO_HOST_VERSION_INFO_H_

#define KELVO_COMPANY_NAME "Kelvo Norra"
#define KELVO_PRODUCT_NAME "Kelvo Norra Camera"
#define KELVO_FILE_DESCRIPTION "Kelvo Norra Camera"
#define KELVO_INTERNAL_NAME "kelvo_norra_camera"
#define KELVO_ORIGINAL_FILENAME "kelvo_norra_camera.exe"
#define KELVO_VERSION_STRING "0.1.0+1"
#define KELVO_VERSION_NUMBERS 0, 1, 0, 1

#endif
