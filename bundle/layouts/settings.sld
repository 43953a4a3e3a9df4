<GameFile>
  <!-- The demo's settings panel over the grid, and the button that opens it. The widgets draw from
       the sprite frames "demo-ui/..." that the demo paints at run time. Convert with
       bolt-slb-convert settings.sld settings.slb; a test checks that settings.slb is current.
       The range "intro" (frames 0 to 24, 0.4 s) brings the panel in when it opens: it rises from
       80 points lower to its place, grows from 80% and fades in; it ends on the panel's own values. -->
  <PropertyGroup Name="settings" Type="Node" ID="mirbolt-demo-settings" Version="3.10.0.0"/>
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="24" Speed="1.0000">
        <Timeline ActionTag="100" Property="Position">
          <PointFrame FrameIndex="0" X="480.0000" Y="250.0000"/>
          <PointFrame FrameIndex="24" X="480.0000" Y="330.0000"/>
        </Timeline>
        <Timeline ActionTag="100" Property="Scale">
          <ScaleFrame FrameIndex="0" X="0.8000" Y="0.8000"/>
          <ScaleFrame FrameIndex="24" X="1.0000" Y="1.0000"/>
        </Timeline>
        <Timeline ActionTag="100" Property="Alpha">
          <IntFrame FrameIndex="0" Value="0"/>
          <IntFrame FrameIndex="24" Value="255"/>
        </Timeline>
      </Animation>
      <AnimationList>
        <AnimationInfo Name="intro" StartIndex="0" EndIndex="24"/>
      </AnimationList>
      <ObjectData Name="settings-root" Tag="1" ctype="GameNodeObjectData">
        <Size X="960.0000" Y="640.0000"/>
        <Children>
          <AbstractNodeData Name="open-settings" ActionTag="110" Tag="110" TouchEnable="True" ButtonText="Settings" FontSize="22" Scale9Enable="True" ctype="ButtonObjectData">
            <Size X="150" Y="44"/>
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
            <Position X="480" Y="50"/>
            <TextColor A="255" R="235" G="240" B="250"/>
            <NormalFileData Type="PlistSubImage" Path="demo-ui/button" Plist=""/>
            <PressedFileData Type="PlistSubImage" Path="demo-ui/pressed" Plist=""/>
            <DisabledFileData Type="PlistSubImage" Path="demo-ui/button" Plist=""/>
            <FontResource Type="Normal" Path="fonts/DejaVuSans-Bold.ttf" Plist=""/>
          </AbstractNodeData>
          <AbstractNodeData Name="settings" ActionTag="100" Tag="100" TouchEnable="True" VisibleForFrame="False" ComboBoxIndex="1" BackColorAlpha="255" ctype="PanelObjectData">
            <Size X="420.0000" Y="250.0000"/>
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
            <Position X="480.0000" Y="330.0000"/>
            <SingleColor A="255" R="24" G="34" B="58"/>
            <Children>
              <AbstractNodeData Name="heading" ActionTag="101" Tag="101" LabelText="Settings" FontSize="26" ctype="TextObjectData">
                <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
                <Position X="210" Y="222"/>
                <CColor A="255" R="90" G="220" B="255"/>
                <FontResource Type="Normal" Path="fonts/DejaVuSans-Bold.ttf" Plist=""/>
              </AbstractNodeData>
              <AbstractNodeData Name="sound" ActionTag="102" Tag="102" TouchEnable="True" CheckedState="True" ctype="CheckBoxObjectData">
                <Size X="36.0000" Y="36.0000"/>
                <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
                <Position X="56.0000" Y="172.0000"/>
                <NormalBackFileData Type="PlistSubImage" Path="demo-ui/box" Plist=""/>
                <PressedBackFileData Type="PlistSubImage" Path="demo-ui/box" Plist=""/>
                <DisableBackFileData Type="PlistSubImage" Path="demo-ui/box" Plist=""/>
                <NodeNormalFileData Type="PlistSubImage" Path="demo-ui/check" Plist=""/>
                <NodeDisableFileData Type="PlistSubImage" Path="demo-ui/check" Plist=""/>
              </AbstractNodeData>
              <AbstractNodeData Name="sound-label" ActionTag="103" Tag="103" LabelText="Sound" FontSize="22" ctype="TextObjectData">
                <AnchorPoint ScaleX="0.0000" ScaleY="0.5000"/>
                <Position X="86" Y="172"/>
                <CColor A="255" R="235" G="240" B="250"/>
                <FontResource Type="Normal" Path="fonts/DejaVuSans-Bold.ttf" Plist=""/>
              </AbstractNodeData>
              <AbstractNodeData Name="volume-label" ActionTag="104" Tag="104" LabelText="Volume" FontSize="22" ctype="TextObjectData">
                <AnchorPoint ScaleX="0.0000" ScaleY="0.5000"/>
                <Position X="34" Y="122"/>
                <CColor A="255" R="235" G="240" B="250"/>
                <FontResource Type="Normal" Path="fonts/DejaVuSans-Bold.ttf" Plist=""/>
              </AbstractNodeData>
              <AbstractNodeData Name="volume" ActionTag="105" Tag="105" TouchEnable="True" PercentInfo="80" ctype="SliderObjectData">
                <Size X="180.0000" Y="12.0000"/>
                <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
                <Position X="250.0000" Y="122.0000"/>
                <BackGroundData Type="PlistSubImage" Path="demo-ui/track" Plist=""/>
                <ProgressBarData Type="PlistSubImage" Path="demo-ui/fill" Plist=""/>
                <BallNormalData Type="PlistSubImage" Path="demo-ui/ball" Plist=""/>
                <BallPressedData Type="PlistSubImage" Path="demo-ui/ball" Plist=""/>
                <BallDisabledData Type="PlistSubImage" Path="demo-ui/ball" Plist=""/>
              </AbstractNodeData>
              <AbstractNodeData Name="percent" ActionTag="106" Tag="106" LabelText="" FontSize="22" ctype="TextObjectData">
                <AnchorPoint ScaleX="1.0000" ScaleY="0.5000"/>
                <Position X="398" Y="122"/>
                <CColor A="255" R="235" G="240" B="250"/>
                <FontResource Type="Normal" Path="fonts/DejaVuSans-Bold.ttf" Plist=""/>
              </AbstractNodeData>
              <AbstractNodeData Name="meter" ActionTag="107" Tag="107" Scale9Enable="True" ctype="ImageViewObjectData">
                <Size X="360.0000" Y="12.0000"/>
                <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
                <Position X="210.0000" Y="80.0000"/>
                <FileData Type="PlistSubImage" Path="demo-ui/track" Plist=""/>
              </AbstractNodeData>
              <AbstractNodeData Name="level" ActionTag="108" Tag="108" ProgressInfo="80" ProgressType="Left_To_Right" ctype="LoadingBarObjectData">
                <Size X="360.0000" Y="12.0000"/>
                <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
                <Position X="210.0000" Y="80.0000"/>
                <ImageFileData Type="PlistSubImage" Path="demo-ui/fill" Plist=""/>
              </AbstractNodeData>
              <AbstractNodeData Name="done" ActionTag="109" Tag="109" TouchEnable="True" ButtonText="Done" FontSize="22" Scale9Enable="True" ctype="ButtonObjectData">
                <Size X="120" Y="40"/>
                <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
                <Position X="210" Y="34"/>
                <TextColor A="255" R="235" G="240" B="250"/>
                <NormalFileData Type="PlistSubImage" Path="demo-ui/button" Plist=""/>
                <PressedFileData Type="PlistSubImage" Path="demo-ui/pressed" Plist=""/>
                <DisabledFileData Type="PlistSubImage" Path="demo-ui/button" Plist=""/>
                <FontResource Type="Normal" Path="fonts/DejaVuSans-Bold.ttf" Plist=""/>
              </AbstractNodeData>
            </Children>
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
