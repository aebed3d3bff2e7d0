// INTERNAL to service/
// Where the service finds its recognition models when no --models is given, so that the
// same program works from the build tree and installed.
//
// Thread safety: safe on any thread.
#ifndef SORVANEL_SERVICE_INTERNAL_MODELS_FOLDER_H_
#define SORVANEL_SERVICE_INTERNAL_MODELS_FOLDER_H_

#include <string>

namespace sorvanel::service {

// The folder installed with the program (<prefix>/share/sorvanel/models, found from
// where the running program is: /usr/share/sorvanel/models for /usr/bin), when it
// exists; otherwise the build's folder of the models.
std::string DefaultModelsFolder();

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_INTERNAL_MODELS_FOLDER_H_
