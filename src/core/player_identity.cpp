#include "core/player_identity.h"

#include "core/common_data_mng.h"
#include "core/consts.h"
#include "core/save_mng.h"
#include "platform/scene/log.h"

namespace {

struct Stored {
    uint32_t id = 0;
    std::string secret;
    bool Whole() const { return id != 0 && !secret.empty(); }
};

// Read inside a transaction: another copy writes both keys in one.
Stored ReadStored() {
    return {SaveMng::Load(Consts::SAVE_USER_ID, uint32_t(0)), SaveMng::Load(Consts::SAVE_USER_SECRET, "")};
}

void Hold(CommonDataMng& data, uint32_t id, std::string secret) {
    data._user_id = id;
    data._user_secret = std::move(secret);
}

void AdoptStored(CommonDataMng& data, const Stored& stored) {
    Debug::Log("PlayerIdentity: adopted the stored id " + std::to_string(stored.id));
    Hold(data, stored.id, stored.secret);
}

}  // namespace

namespace PlayerIdentity {

uint32_t Held() {
    CommonDataMng* data = CommonDataMng::Instance.get();
    if (!data) return 0;
    if (data->_user_id != 0) return data->_user_id;
    Stored stored;
    SaveMng::ReadTogether([&stored] { stored = ReadStored(); });
    // An id stored without its secret (a store from before secrets) is taken
    // as it is: the server's refusal then makes the game register anew.
    if (stored.id != 0) AdoptStored(*data, stored);
    return data->_user_id;
}

void Adopt(uint32_t id, const std::string& secret) {
    SaveMng::Transact([id, secret] {
        CommonDataMng* data = CommonDataMng::Instance.get();
        if (!data) return;
        // Run again after a failed save, the change may find its own id held.
        if (data->_user_id != 0 && data->_user_id != id) return;
        Stored stored = ReadStored();
        if (stored.Whole()) {
            if (stored.id != id)
                AdoptStored(*data, stored);
            else
                Hold(*data, stored.id, stored.secret);
            return;
        }
        if (id == 0) return;
        Hold(*data, id, secret);
        SaveMng::Save(Consts::SAVE_USER_ID, id);
        SaveMng::Save(Consts::SAVE_USER_SECRET, std::string_view(secret));
    });
}

void Drop(uint32_t id) {
    if (id == 0) return;
    Debug::Log("PlayerIdentity: the server does not know id " + std::to_string(id) + " as ours; dropping it");
    SaveMng::Transact([id] {
        CommonDataMng* data = CommonDataMng::Instance.get();
        if (data && data->_user_id == id) Hold(*data, 0, "");
        Stored stored = ReadStored();
        if (stored.id == id) {
            SaveMng::Save(Consts::SAVE_USER_ID, "");
            SaveMng::Save(Consts::SAVE_USER_SECRET, "");
        } else if (data && data->_user_id == 0 && stored.Whole()) {
            AdoptStored(*data, stored);
        }
    });
}

void Forget() {
    if (CommonDataMng* data = CommonDataMng::Instance.get()) Hold(*data, 0, "");
}

}  // namespace PlayerIdentity
