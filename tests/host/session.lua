-- A headless ardour session with a VST3 instrument on a MIDI track.
-- ardour7-lua session.lua SESSION_DIR PLUGIN_NAME create|reload [PARAM_INDEX=VALUE]
--   create: make the session and the track with the plug-in, set the parameter, save the snapshot
--           "before", play notes and a MIDI Tuning Standard bulk dump to the track, save "after".
--   reload: load "after" in a fresh process, check the plug-in and the parameter, save "reloaded".
-- Prints "HOST CHECK PASSED" when every step worked; the caller compares the saved states.

local dir, name, phase, param = arg[1], arg[2], arg[3], arg[4]
local index, value
if param then
	index, value = param:match("^(%d+)=([%d.]+)$")
	index, value = tonumber(index), tonumber(value)
end

-- A 19-tone equal temperament bulk dump (F0 7E 7F 08 01 ...), 408 bytes.
local function bulk_dump()
	local bytes = { 0xF0, 0x7E, 0x7F, 0x08, 0x01, 0x00 }
	local label = "19-EDO check    "
	for i = 1, 16 do bytes[#bytes + 1] = label:byte(i) end
	for note = 0, 127 do
		local semitones = 60 + (note - 60) * 12 / 19
		semitones = math.max(0, math.min(semitones, 127))
		local steps = math.min(math.floor(semitones * 16384 + 0.5), 127 * 16384 + 16382)
		bytes[#bytes + 1] = steps >> 14
		bytes[#bytes + 1] = (steps >> 7) & 0x7F
		bytes[#bytes + 1] = steps & 0x7F
	end
	local checksum = 0
	for i = 2, #bytes do checksum = checksum ~ bytes[i] end
	bytes[#bytes + 1] = checksum & 0x7F
	bytes[#bytes + 1] = 0xF7
	return bytes
end

local function send(track, parser, bytes)
	for _, b in ipairs(bytes) do
		if parser:process_byte(b) then
			if not track:write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer()) then
				return false
			end
		end
	end
	return true
end

local function save(snapshot)
	return Session:save_state(snapshot, false, false, false, false, false) == 0
end

local function create()
	if not create_session(dir, "check", 48000) then return "cannot create the session" end
	opened = true
	local info = ARDOUR.LuaAPI.new_plugin_info(name, ARDOUR.PluginType.VST3)
	if info:isnil() then return "ardour does not list the VST3 plug-in " .. name end
	-- Without strict I/O: with it, ardour re-registers the track's outputs for the instrument and
	-- that races (a port registered twice, then an abort) when the machine is busy.
	local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
		ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), false, info, nil, nil, 1, "Synth",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	if tracks:size() ~= 1 then return "cannot create the MIDI track" end
	local track = tracks:front()
	local proc = track:nth_plugin(0)
	if proc:isnil() or proc:to_insert():isnil() or proc:display_name() ~= name then
		return "the track has no " .. name
	end
	if index and not ARDOUR.LuaAPI.set_processor_param(proc, index, value) then
		return "cannot set parameter " .. index
	end
	sleep(0.5)
	if not save("before") then return "cannot save the snapshot before" end

	local parser = ARDOUR.RawMidiParser()
	for _, note in ipairs({ 60, 64, 67 }) do
		if not send(track, parser, { 0x90, note, 100 }) then return "cannot send a note-on" end
		sleep(0.1)
		if not send(track, parser, { 0x80, note, 0 }) then return "cannot send a note-off" end
	end
	if not send(track, parser, bulk_dump()) then return "cannot send the tuning message" end
	sleep(0.5)
	if not send(track, parser, { 0x90, 69, 100 }) then return "cannot send a note-on" end
	sleep(0.2)
	send(track, parser, { 0x80, 69, 0 })
	sleep(0.2)
	if not save("after") then return "cannot save the snapshot after" end
	return nil
end

local function reload()
	if not load_session(dir, "after") then return "cannot load the session" end
	opened = true
	local route = Session:route_by_name("Synth")
	if route:isnil() then return "the track is gone" end
	local proc = route:nth_plugin(0)
	if proc:isnil() or proc:to_insert():isnil() or proc:display_name() ~= name then
		return "the track lost " .. name
	end
	if proc:to_insert():plugin(0):name() ~= name then return "another plug-in was loaded" end
	if index then
		local got = ARDOUR.LuaAPI.get_processor_param(proc, index, true)
		if math.abs(got - value) > 1e-6 then
			return string.format("parameter %d restored as %g, saved %g", index, got, value)
		end
	end
	sleep(0.5)
	if not save("reloaded") then return "cannot save the snapshot reloaded" end
	return nil
end

AudioEngine:set_backend("None (Dummy)", "", "")
opened = false
local failure
if phase == "create" then
	failure = create()
elseif phase == "reload" then
	failure = reload()
else
	failure = "unknown phase " .. tostring(phase)
end
-- Session objects held by Lua must be gone before the session closes.
collectgarbage()
if opened then close_session() end
if failure then
	print("HOST CHECK FAILED: " .. failure)
else
	print("HOST CHECK PASSED")
end
